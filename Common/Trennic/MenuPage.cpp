#include "Trennic/MenuPage.h"
