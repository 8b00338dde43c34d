// Ids of the bookmark store's texts.
#pragma once

#define IDS_BMK_DAMAGED 35500
#define IDS_BMK_SAVE_FAILED 35501
#define IDS_BMK_RESTART 35502
#define IDS_BMK_NO_MORE 35503
#define IDS_BMK_CLEAR_IGNORE 35504
#define IDS_BMK_CLEAR_SET 35505
#define IDS_BMK_CLEAR_UNSAVED 35506
