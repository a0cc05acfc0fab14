#include "Tessarine/OY_ConvertTask.h"
