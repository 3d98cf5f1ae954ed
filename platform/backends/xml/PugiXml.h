#pragma once
#include <pugixml.hpp>

#include "platform/services/Xml.h"

namespace zy {
namespace xml_detail {

struct Tree {
    pugi::xml_document document;
};

// Lets backend code move between the interface's types and pugixml's.
struct Access {
    static pugi::xml_node node(const XmlNode& n);
    static XmlNode wrap(const std::shared_ptr<const Tree>& tree, pugi::xml_node n);
    static const std::shared_ptr<const Tree>& tree(const XmlDocument& d) { return d.tree_; }
};

}  // namespace xml_detail
}  // namespace zy
