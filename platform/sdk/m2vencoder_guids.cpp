// Defines the ids that m2vencoder.h declares (IEncoderSkip's are defined
// beside its own header).
#include "encoder_skip.h"

#include <initguid.h>

#include "m2vencoder.h"
