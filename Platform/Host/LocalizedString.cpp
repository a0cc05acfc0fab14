#include "Host/LocalizedString.h"
