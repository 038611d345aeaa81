// KivFilenameFilter: what a caller gives KivFile::list to choose entries.
// accept answers nonzero to keep the entry named name of the folder that
// directory names. The caller owns the filter; it holds no data.
#ifndef KIV_KIVFILENAMEFILTER_H
#define KIV_KIVFILENAMEFILTER_H

#include <KivAPI.h>

class KivFile;
class KivString;

class KIV_API KivFilenameFilter {
 public:
  virtual ~KivFilenameFilter() = default;
  virtual int accept(KivFile &directory, KivString &name) = 0;
};

#endif
