// The project side's outputs of discproject_outputs; the number of failures.
#pragma once

int WriteProjectOutputs();
