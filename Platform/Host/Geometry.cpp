#include "Host/Geometry.h"
