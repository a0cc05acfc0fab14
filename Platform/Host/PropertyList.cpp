#include "Host/PropertyList.h"
