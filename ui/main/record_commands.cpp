#include "ui/main/record_commands.h"

#include "ui/main/app_context.h"

namespace records {
void view_next(AppContext&) {}
void view_back(AppContext&) {}
void append(AppContext&) {}
void update(AppContext&) {}
void delete_request(AppContext&) {}
void delete_confirm(AppContext&) {}
} // namespace records
