#include "Pelliform/HXMediaLoader.h"
