#include "Pelliform/ThumbnailCenter.h"
