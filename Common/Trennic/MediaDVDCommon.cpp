#include "Trennic/MediaDVDCommon.h"
