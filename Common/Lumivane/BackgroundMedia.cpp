#include "Lumivane/BackgroundMedia.h"
