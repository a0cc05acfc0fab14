#include "Tessarine/MediaConverter.h"
