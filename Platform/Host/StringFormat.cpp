#include "Host/StringFormat.h"
