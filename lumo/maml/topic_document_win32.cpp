// Writing a description's topic file; the topic writer reports its own
// failures so that the documentation command goes on with the next one.
#include <exception>

#include "lumo/alert.h"
#include "lumo/maml/topic.h"
#include "lumo/maml/topic_document.h"
#include "lumo/maml/topic_identifier.h"

namespace lumo {

void write_topic(const XArgs<XLOPER>& args)
{
    try {
        xml::Topic topic(topic_document(args), xml::topic_identifier(args.topic_id()));
    }
    catch (const std::exception& e) {
        lumo_alert_error(e.what());
    }
}

}  // namespace lumo
