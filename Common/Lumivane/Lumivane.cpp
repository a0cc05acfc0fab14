#include "Lumivane/Lumivane.h"
