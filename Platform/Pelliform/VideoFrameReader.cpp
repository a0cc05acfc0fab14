#include "Pelliform/VideoFrameReader.h"
