#include "Brindle/Brindle.h"
