#pragma once
// The dataset layer in one include: fields, datasets, data sources and links, parameters.
#include "platform/db/DBErrors.h"
#include "platform/db/DBTypes.h"
#include "platform/db/DBVariant.h"
#include "platform/db/DataLinks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/Params.h"
