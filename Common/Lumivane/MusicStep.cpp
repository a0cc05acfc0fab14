#include "Lumivane/MusicStep.h"
