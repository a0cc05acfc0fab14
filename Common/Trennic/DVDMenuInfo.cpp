#include "Trennic/DVDMenuInfo.h"
