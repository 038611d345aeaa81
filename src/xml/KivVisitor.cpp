// KivVisitor's one out-of-line member, so that its virtual table is the
// library's own.
#include <KivVisitor.h>

KivVisitor::~KivVisitor() {}
