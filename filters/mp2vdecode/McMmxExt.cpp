// Built with -mmmx; the MMX extensions come from MmxExtInstructions.h.
#include "McMmxCore.h"

const McTable McTableMmxExt = MVX_MC_TABLE_OF(mcmmx::Kernels<true>::Mc);
