// Built with -mmmx.
#include "McMmxCore.h"

const McTable McTableMmx = MVX_MC_TABLE_OF(mcmmx::Kernels<false>::Mc);
