#include "Host/KeyedArchiver.h"
