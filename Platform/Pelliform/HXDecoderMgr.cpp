#include "Pelliform/HXDecoderMgr.h"
