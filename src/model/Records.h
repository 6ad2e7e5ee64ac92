// Every CMS record class, the mapper and the archive.
#pragma once

#include "model/AdObject.h"
#include "model/BaseObject.h"
#include "model/CollectOrHistoryObject.h"
#include "model/FancyItemObject.h"
#include "model/HotWordObject.h"
#include "model/ItemObject.h"
#include "model/LiveCategoryObject.h"
#include "model/MiscReplyRecords.h"
#include "model/PSMediaObject.h"
#include "model/ProgramObject.h"
#include "model/RecordArchive.h"
#include "model/RecordMapper.h"
#include "model/UnusedRecords.h"
#include "model/UserObect.h"
#include "model/VideoInfoObject.h"

// The meta of every record class that replies or archives make: the CMS records and
// the set-top box's DeviceObject (not MultiObject, a live list entry with its timer).
const QList<const RecordMeta*>& allRecordMetas();
