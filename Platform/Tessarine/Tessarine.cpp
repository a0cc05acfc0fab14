#include "Tessarine/Tessarine.h"
