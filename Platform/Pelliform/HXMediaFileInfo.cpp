#include "Pelliform/HXMediaFileInfo.h"
