#include "Host/Bundle.h"
