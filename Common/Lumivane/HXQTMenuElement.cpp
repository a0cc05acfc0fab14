#include "Lumivane/HXQTMenuElement.h"
