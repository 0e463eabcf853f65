// Compiled with the include root of the record layer: an include of a higher
// layer (the dialogue) must not be found there.
#include "dialogue/console.h"
