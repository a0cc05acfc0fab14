#include "Pelliform/TrimSection.h"
