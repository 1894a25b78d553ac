/*
 * Selects the descriptions that get a topic and files them by category.
 */
#include "lumo/maml/category_map.h"

namespace lumo {

bool documented(const XArgs<XLOPER>& args)
{
    return args.topic_id() != 0 && !is_macro_type(args[5], 2);
}

bool is_function(const XArgs<XLOPER>& args)
{
    return is_macro_type(args[5], 1);
}

void enter(CategoryMap& cf_map, const XArgs<XLOPER>& args)
{
    // The map keeps only the address, so args must outlive it.
    cf_map[args[6]][args[3]] = &args;
}

}  // namespace lumo
