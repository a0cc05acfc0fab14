#include "Pelliform/OY_MediaItem.h"
