#include "Pelliform/MediaRecords.h"
