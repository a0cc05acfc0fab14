#include "Host/NotificationCenter.h"
