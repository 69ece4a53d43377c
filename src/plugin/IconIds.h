/* The module's icon resources, by number: shared by the resource script and the code. A PE
   resource directory lists named groups before numbered ones, and a host that shows a module's
   first icon (ExtractIconEx index 0) takes the first of them: every icon is numbered, and the
   computer, the drive's icon, which a host shows for the plugin in its list of plugins, has
   the lowest number. Plain defines, which the resource compiler reads. */
#pragma once

#define TALVIX_ICON_DRIVE 1
// The properties window's own.
#define TALVIX_ICON_PLUGIN 2
#define TALVIX_ICON_SECTION 102
#define TALVIX_ICON_ITEM 103
#define TALVIX_ICON_UPDATE 104
#define TALVIX_ICON_DISK_GOOD 105
#define TALVIX_ICON_DISK_CAUTION 106
#define TALVIX_ICON_DISK_BAD 107
#define TALVIX_ICON_DISK_UNKNOWN 108
