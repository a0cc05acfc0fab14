#include "Quillon/QuillonUtilities.h"
