#include "Lumivane/PictureHelpers.h"
