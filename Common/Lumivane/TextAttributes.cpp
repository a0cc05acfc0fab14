#include "Lumivane/TextAttributes.h"
