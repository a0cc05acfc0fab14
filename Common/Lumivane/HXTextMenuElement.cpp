#include "Lumivane/HXTextMenuElement.h"
