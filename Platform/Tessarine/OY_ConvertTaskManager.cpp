#include "Tessarine/OY_ConvertTaskManager.h"
