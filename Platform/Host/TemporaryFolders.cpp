#include "Host/TemporaryFolders.h"
