#include "high/h.h"
#include "low/internal/i.h"
#include "top/t.h"
