#include "Host/DispatchQueue.h"
