/*
 * Turns scene and template JSON into trees of game objects and checks them before handing them
 * out. Each file gets a FileLoad and goes through three steps in a fixed order: build() makes the
 * objects and reads their fields, link() resolves the object paths put aside meanwhile, and
 * validate() runs the types' own checks on the linked result. Templates named by a field are
 * loaded during build(), through the SceneLoader, which keeps them until it is destroyed. Binding
 * reads, writes and carries out the calls that data can name.
 */
#include "platform/core/scene_loader.h"

#include <new>

#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "platform/base/utf8.h"

namespace cf {

namespace {

Json parseFile(const std::filesystem::path& file) {
    try {
        return parseJsonText(readTextFile(file), file.string());
    } catch (const JsonTextError& e) {
        throw DataError(e.what());
    }
}

// A name may contain folders, as in "enemies/bat". A ".." part would lead out of the prefabs
// directory, and "a/./b" would be a second cache key for the file of "a/b", so both are refused.
bool safePrefabName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    std::filesystem::path p(name);
    for (const auto& part : p) {
        if (part == ".." || part == ".") return false;
    }
    return true;
}

}  // namespace

// Templates are written by name and other objects by path, under different keys, so that a reader
// of the dump can tell them apart.
Json referenceToJson(const GameObject* object) {
    if (!object) return nullptr;
    if (object->isTemplate()) return Json{{"prefab", std::string(object->templateName())}};
    return Json{{"object", object->path()}};
}

// One file being read: the context that errors name and that deferred references wait in.
class FileLoad final : public LoadContext {
public:
    FileLoad(SceneLoader& loader, Engine& engine, std::string file, bool asTemplate)
        : loader_(loader), engine_(engine), file_(std::move(file)), asTemplate_(asTemplate) {}

    // A string goes through the loader's cache, so fields naming the same template share one tree.
    // An object is built on the spot as a separate template each time.
    GameObject* prefab(const Json& reference) override {
        if (reference.is_string()) return loader_.prefab(reference.get<std::string>());
        if (reference.is_object()) return loader_.inlinePrefab(reference, file_);
        throw FieldError("expected a template name or an inline object");
    }
    // The object may stand further down in the file, so only the slot's address is kept. What
    // holds the slot must stay where it is in memory until link() has written to it.
    void deferObject(GameObject** slot, const std::string& path) override {
        deferred_.push_back({slot, nullptr, path, where()});
    }
    void deferBinding(Binding* binding, const std::string& path) override {
        // The slot is the binding's own object pointer; the binding comes along so that link() can
        // check its call once the object is known.
        deferred_.push_back({&binding->object, binding, path, where()});
    }
    bool knowsSprite(const std::string& name) const override { return engine_.knowsSprite(name); }

    // The place in the message comes from objectPath_ and field_ as they stand now, so callers set
    // field_ before failing.
    [[noreturn]] void fail(const std::string& message) const {
        throw DataError(where() + ": " + message);
    }

    // Calls itself through readObject() for the children. A child is hung on its parent before it
    // is read, so when reading fails anywhere below, only the outermost call frees, starting from
    // the root. A root that fails is freed here and not returned, so the caller has nothing to
    // clean up for it.
    GameObject* build(const Json& j, GameObject* parent) {
        if (!j.is_object()) fail("an object must be a JSON object");
        // Checked before the object is made: a nameless one would be lost when this throws.
        if (!j.contains("name") || !j["name"].is_string()) {
            // Fills the place of the missing name, so that the message still shows where in the
            // tree the object is.
            objectPath_.push_back("GameObject");
            fail("an object needs a \"name\" string");
        }
        GameObject* o = engine_.newObject(asTemplate_);
        o->name = j["name"].get<std::string>();
        if (parent) {
            o->parent_ = parent;
            parent->children_.push_back(o);
        }
        objectPath_.emplace_back(o->name);
        try {
            readObject(j, *o);
        } catch (...) {
            if (!parent) engine_.freeTemplate(o);
            throw;
        }
        objectPath_.pop_back();
        return o;
    }

    // Needs the whole tree built and roots filled. A template's load has just its own root there,
    // so a path in a template can reach objects of that template but none of the scene that uses
    // it.
    void link() {
        for (const Deferred& d : deferred_) {
            GameObject* target = resolve(d.path);
            if (!target) throw DataError(d.where + ": broken reference to object " + quote(d.path));
            *d.slot = target;
            // Comes after the slot is written, because the check looks at the components of the
            // binding's object.
            if (d.binding) checkBinding(*d.binding, d.where);
        }
        deferred_.clear();
    }

    // Goes from parent to children and stops at the first problem found. It builds objectPath_ up
    // again, since build() has emptied it by now, so that errors name the object in the same way
    // as during reading.
    void validate(GameObject& o) {
        objectPath_.emplace_back(o.name);
        for (Behaviour* b : o.components()) {
            if (!b->type().validate) continue;
            Validator v;
            b->type().validate(*b, v);
            if (!v.problems().empty()) {
                const auto& p = v.problems().front();
                field_ = p.field.empty() ? b->type().name : b->type().name + "." + p.field;
                fail(p.message);
            }
            field_.clear();
            refuseSlotsLeadingBack(*b);
        }
        for (GameObject* c : o.children()) validate(*c);
        objectPath_.pop_back();
    }

    // Filled by the caller before link(): resolve() starts its search from these.
    std::vector<GameObject*> roots;

private:
    // Copies of what a template slot names are made in play. When it names the object that holds
    // the slot or one above it, or a template whose own slots lead back to one of those, each
    // copy makes another copy without end.
    void refuseSlotsLeadingBack(const Behaviour& b) {
        for (const FieldDesc& f : b.type().fields) {
            if (!f.templates) continue;
            std::vector<const GameObject*> named;
            f.templates(b, named);
            for (const GameObject* t : named) {
                // Started afresh for each named template, so that the chain printed begins with
                // the one this slot names.
                std::vector<const GameObject*> chain;
                std::set<const GameObject*> seen;
                if (!leadsBack(*t, b.gameObject(), chain, seen)) continue;
                field_ = b.type().name + "." + f.name;
                // With one entry the slot's own template already holds this object. With more, say
                // a slot naming A, whose slot names B, which holds this object, the chain is A, B
                // and the message prints both.
                if (chain.size() == 1) {
                    fail("names " + quote(chain.front()->path()) +
                         ", this object or one above it: its copies would make copies of "
                         "themselves");
                }
                std::string through;
                for (const GameObject* c : chain) {
                    through += (through.empty() ? "" : " -> ") + quote(nameOf(*c));
                }
                fail("leads back to this object through the templates " + through +
                     ": their copies would make copies of each other without end");
            }
        }
    }
    // Searches depth first from template t for one that holds self. On true, chain is the path
    // that led there; on false, it is as it was before the call.
    static bool leadsBack(const GameObject& t, const GameObject& self,
                          std::vector<const GameObject*>& chain,
                          std::set<const GameObject*>& seen) {
        // A template met before is either searched already without success or still being searched
        // further up the chain, so false is right in both cases. This also ends the search when
        // templates form a ring that self is not part of.
        if (!seen.insert(&t).second) return false;
        chain.push_back(&t);
        if (t.holds(self)) return true;
        std::vector<const GameObject*> named;
        // Copying a template copies its children too, so the slots of the whole tree below t
        // count, not just those on t itself.
        std::vector<const GameObject*> below{&t};
        while (!below.empty()) {
            const GameObject* o = below.back();
            below.pop_back();
            for (const Behaviour* c : o->components()) {
                for (const FieldDesc& f : c->type().fields) {
                    if (f.templates) f.templates(*c, named);
                }
            }
            for (const GameObject* child : o->children()) below.push_back(child);
        }
        for (const GameObject* next : named) {
            if (leadsBack(*next, self, chain, seen)) return true;
        }
        chain.pop_back();
        return false;
    }
    // A template's root is shown by the name that data uses for it; anything else, a child inside
    // a template included, by its path.
    static std::string nameOf(const GameObject& o) {
        const GameObject* root = &o;
        while (root->parent()) root = root->parent();
        if (root == &o && !o.templateName().empty()) return std::string(o.templateName());
        return o.path();
    }

    // One reference waiting for link(). The place is stored as finished text because objectPath_
    // and field_ have moved on by the time it is needed; binding is null for a plain object
    // reference.
    struct Deferred {
        GameObject** slot;
        Binding* binding;
        std::string path;
        std::string where;
    };

    // Parts that are empty are left out. A field "Gun.rate" on a child Gun of Player reads
    // "stage.json: Player/Gun: Gun.rate".
    std::string where() const {
        std::string w = file_;
        if (!objectPath_.empty()) {
            w += ": ";
            for (size_t i = 0; i < objectPath_.size(); ++i) {
                if (i) w += "/";
                w += escape(objectPath_[i]);
            }
        }
        if (!field_.empty()) w += ": " + escape(field_);
        return w;
    }

    // The field traits know only what is wrong with a value; the place is added here. field_ is
    // set before loading because a reference deferred inside the load records it too.
    template <class V>
    void readValue(const Json& j, const char* key, V& out) {
        field_ = key;
        try {
            FieldTraits<V>::load(j, out, *this);
        } catch (const FieldError& e) {
            fail(e.what());
        }
        field_.clear();
    }

    // Unknown keys are refused before anything is read, so a misspelt key is an error and not a
    // silent default. A key left out keeps the value the new object came with.
    void readObject(const Json& j, GameObject& o) {
        static const std::set<std::string> keys = {"name",     "tag",        "active",
                                                   "position", "rotation",   "scale",
                                                   "rect",     "components", "children"};
        for (const auto& [key, value] : j.items()) {
            if (!keys.count(key)) {
                field_ = key;
                fail("unknown object key");
            }
        }
        if (j.contains("tag")) {
            std::string tag;
            readValue(j["tag"], "tag", tag);
            o.tag_ = tag;
        }
        if (j.contains("active")) readValue(j["active"], "active", o.activeSelf_);
        if (j.contains("position")) {
            Vec3 p{0, 0, 0};
            readValue(j["position"], "position", p);
            o.transform.setLocalPosition(p);
        }
        if (j.contains("rotation")) {
            const Json& r = j["rotation"];
            // A single number is a turn about z; anything else is read as three Euler angles.
            if (r.is_number()) {
                float z = 0;
                readValue(r, "rotation", z);
                o.transform.setLocalRotation(quatFromZ(z));
            } else {
                Vec3 e{0, 0, 0};
                readValue(r, "rotation", e);
                o.transform.setLocalRotation(quatFromEuler(e));
            }
        }
        if (j.contains("scale")) {
            const Json& s = j["scale"];
            Vec3 v{1, 1, 1};
            if (s.is_number()) {
                readValue(s, "scale", v.x);
                // One number scales all axes alike: 2 gives (2, 2, 2).
                v = Vec3(v.x);
            } else {
                readValue(s, "scale", v);
                // Two numbers leave the depth unscaled: [2, 3] gives (2, 3, 1), whatever the
                // vector reader puts into z.
                if (s.is_array() && s.size() == 2) v.z = 1;
            }
            o.transform.setLocalScale(v);
        }
        if (j.contains("rect")) readRect(j["rect"], o);
        if (j.contains("components")) {
            const Json& list = j["components"];
            if (!list.is_array()) {
                field_ = "components";
                fail("expected an array");
            }
            // Every copy of a template carries them all.
            if (list.size() > kMaxComponents) {
                field_ = "components";
                fail("more than " + std::to_string(kMaxComponents) + " components on one object");
            }
            for (const Json& c : list) readComponent(c, o);
        }
        if (j.contains("children")) {
            const Json& list = j["children"];
            if (!list.is_array()) {
                field_ = "children";
                fail("expected an array");
            }
            // The result can be dropped, as build() adds the child to o itself.
            for (const Json& c : list) build(c, &o);
        }
    }

    void readRect(const Json& r, GameObject& o) {
        field_ = "rect";
        if (!r.is_object()) fail("expected an object");
        // Set even when the object is empty: "rect": {} gives the object a rectangle with its
        // default values.
        o.transform.hasRect = true;
        RectTransform& rt = o.transform.rect;
        for (const auto& [key, value] : r.items()) {
            Vec2* target = key == "anchorMin"   ? &rt.anchorMin
                           : key == "anchorMax" ? &rt.anchorMax
                           : key == "pivot"     ? &rt.pivot
                           : key == "position"  ? &rt.anchoredPosition
                           : key == "size"      ? &rt.sizeDelta
                                                : nullptr;
            // Shorthand that puts both anchor corners on one point. It has no single target, so it
            // is handled apart from the keys above.
            if (key == "anchor") {
                readValue(value, "rect.anchor", rt.anchorMin);
                rt.anchorMax = rt.anchorMin;
                continue;
            }
            if (!target) {
                field_ = "rect." + key;
                fail("unknown rect key (anchor, anchorMin, anchorMax, pivot, position, size)");
            }
            std::string name = "rect." + key;
            readValue(value, name.c_str(), *target);
        }
        field_.clear();
    }

    void readComponent(const Json& c, GameObject& o) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            field_ = "components";
            fail("a component needs a \"type\" string");
        }
        std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        if (!type) {
            field_ = typeName;
            fail("unknown component type");
        }
        // Made first and then filled in place, because references deferred while its fields load
        // keep addresses inside it.
        Behaviour* b = engine_.newBehaviour(o, *type);
        // Shared by both ways of writing a field, so "speed" beside "fields" and "speed" inside it
        // are caught as a repeat, whichever is read first.
        std::set<std::string> given;
        for (const auto& [key, value] : c.items()) {
            if (key == "type") continue;
            if (key != "fields") {
                readField(*b, *type, key, value, false, given);
                continue;
            }
            // The dump's shape, and the way to write a field that is itself named "type".
            if (!value.is_object()) {
                field_ = typeName + ".fields";
                fail("expected an object of fields");
            }
            for (const auto& [name, fieldValue] : value.items()) {
                readField(*b, *type, name, fieldValue, true, given);
            }
        }
    }

    // `fromDump`: under "fields" the working values a dump records are passed over, so that a
    // component copied from a dump loads as it is; code sets them again.
    void readField(Behaviour& b, const TypeInfo& type, const std::string& key, const Json& value,
                   bool fromDump, std::set<std::string>& given) {
        std::string label = type.name + "." + key;
        if (!given.insert(key).second) {
            field_ = label;
            fail("is given twice (beside \"fields\" and in it)");
        }
        // Beside "fields" this is the component's own switch; inside "fields" the key is looked up
        // like any other field name.
        if (key == "enabled" && !fromDump) {
            bool enabled = true;
            readValue(value, label.c_str(), enabled);
            b.enabled_ = enabled;
            return;
        }
        const FieldDesc* f = type.field(key);
        // Must come before the refusal below. A field set by code is passed over inside "fields"
        // and refused beside it, while a name the type does not have is refused in both places.
        if (f && !f->loadable && fromDump) return;
        if (!f || !f->loadable) {
            field_ = label;
            fail(f ? "is set by code, not by data" : "unknown field");
        }
        // Stays set through the load, which may defer a reference and record its place. An inline
        // template met here is read by a FileLoad of its own, so this one's path and field are not
        // disturbed.
        field_ = label;
        try {
            f->load(b, value, *this);
        } catch (const FieldError& e) {
            fail(e.what());
        }
        field_.clear();
    }

    GameObject* resolve(const std::string& path) const { return findByPath(roots, path); }

    // Finds at load time what Binding::invoke() would later pass over without a word: an unknown
    // class or method, or an object lacking the component.
    void checkBinding(const Binding& b, const std::string& where) const {
        size_t dot = b.call.find('.');
        if (dot == std::string::npos) throw DataError(where + ": call must be \"Class.Method\"");
        std::string cls = b.call.substr(0, dot), method = b.call.substr(dot + 1);
        const TypeInfo* type = TypeRegistry::instance().find(cls);
        if (!type) throw DataError(where + ": unknown class " + quote(cls) + " in call");
        auto m = type->methods.find(method);
        if (m == type->methods.end()) {
            throw DataError(where + ": " + cls + " has no operation " + quote(method));
        }
        // The two must agree: an operation that takes an integer needs "arg", and one that takes
        // none refuses it.
        if (m->second.takesInt != b.arg.has_value()) {
            throw DataError(
                where + ": " + b.call +
                (m->second.takesInt ? " needs an integer \"arg\"" : " takes no \"arg\""));
        }
        if (!m->second.isStatic) {
            bool found = false;
            // Compares the exact type, as invoke() does, so a component of a derived type does not
            // count. Static operations skip this, though their object path still had to resolve in
            // link().
            for (Behaviour* c : b.object->components()) found = found || &c->type() == type;
            if (!found) {
                throw DataError(where + ": object " + quote(b.object->path()) + " has no " + cls);
            }
        }
    }

    SceneLoader& loader_;
    Engine& engine_;
    std::string file_;
    bool asTemplate_;
    // Names from the root down to the object in hand, pushed and popped by build() and validate().
    std::vector<std::string> objectPath_;
    // Empty while no single field is being read, which makes where() stop at the object.
    std::string field_;
    std::vector<Deferred> deferred_;
};

void FieldTraits<Binding>::load(const Json& j, Binding& v, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("object") || !j["object"].is_string() ||
        !j.contains("call") || !j["call"].is_string()) {
        throw FieldError("a binding is {\"object\": PATH, \"call\": \"Class.Method\", \"arg\": N}");
    }
    for (const auto& [key, value] : j.items()) {
        if (key != "object" && key != "call" && key != "arg") {
            throw FieldError("unknown binding key " + quote(key));
        }
    }
    v.call = j["call"].get<std::string>();
    // Clears what an earlier value may have left, since "arg" is optional and checkBinding() tells
    // a missing one from 0.
    v.arg.reset();
    if (j.contains("arg")) {
        int arg = 0;
        try {
            FieldTraits<int>::load(j["arg"], arg, ctx);
        } catch (const FieldError& e) {
            throw FieldError(std::string("binding \"arg\": ") + e.what());
        }
        v.arg = arg;
    }
    // v.object is not set here; link() fills it through this address, so v has to stay in place
    // until then.
    ctx.deferBinding(&v, j["object"].get<std::string>());
}

// Writes the shape that load() reads, with one exception: a binding without an object is saved
// with null, which load() refuses.
Json FieldTraits<Binding>::save(const Binding& v) {
    Json out{{"object", v.object ? Json(v.object->path()) : Json(nullptr)}, {"call", v.call}};
    if (v.arg) out["arg"] = *v.arg;
    return out;
}

// Does nothing when the call cannot be matched, whether for want of an object, a dot, the class,
// the method or the component. An operation that takes no integer is still passed 0.
void Binding::invoke(GameObject* object, std::string_view call, std::optional<int> arg) {
    size_t dot = call.find('.');
    if (!object || dot == std::string_view::npos) return;
    std::string_view cls = call.substr(0, dot);
    std::string_view method = call.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::instance().find(cls);
    if (!type) return;
    auto m = type->methods.find(method);
    if (m == type->methods.end()) return;
    if (m->second.isStatic) {
        m->second.call(nullptr, arg.value_or(0));
        return;
    }
    for (Behaviour* b : object->components()) {
        if (&b->type() == type) {
            m->second.call(b, arg.value_or(0));
            // The first matching component alone gets the call. Returning at once also keeps the
            // loop from going on over a list that the call may have changed.
            return;
        }
    }
}

SceneLoader::SceneLoader(Engine& engine) : engine_(engine) {}

// A template is in just one of the two containers, named ones in prefabs_ and inline ones in
// inlineTemplates_, so none is freed twice. The engine must still be there at this point.
SceneLoader::~SceneLoader() {
    for (auto& [name, t] : prefabs_) engine_.freeTemplate(t);
    for (GameObject* t : inlineTemplates_) engine_.freeTemplate(t);
}

namespace {

// A file within the size limit can still ask for more objects than memory holds: that is a
// fault of the file, named as any other.
[[noreturn]] void tooLarge(const std::filesystem::path& file) {
    throw DataError(file.string() + ": too large to load (out of memory)");
}

}  // namespace

SceneLoader::Scene SceneLoader::loadScene(const std::filesystem::path& file) {
    try {
        // Running out of memory is handled out here, once readScene() has freed its objects, which
        // leaves more room for building the message.
        return readScene(file);
    } catch (const std::bad_alloc&) {
        tooLarge(file);
    }
}

SceneLoader::Scene SceneLoader::readScene(const std::filesystem::path& file) {
    Json j = parseFile(file);
    FileLoad load(*this, engine_, file.string(), false);
    if (!j.is_object()) load.fail("a scene must be a JSON object");
    for (const auto& [key, value] : j.items()) {
        if (key != "name" && key != "objects") load.fail("unknown scene key " + quote(key));
    }
    Scene scene;
    // Used when the file gives no name: "stage1.json" becomes "stage1".
    scene.name = file.stem().string();
    if (j.contains("name")) {
        if (!j["name"].is_string()) load.fail("\"name\" must be a string");
        scene.name = j["name"].get<std::string>();
    }
    if (j.contains("objects")) {
        if (!j["objects"].is_array()) load.fail("\"objects\" must be an array");
        try {
            // A root joins the list only once it is complete. One that fails inside build() has
            // freed itself by then, so the handler below frees the finished roots and nothing
            // twice.
            for (const Json& o : j["objects"]) load.roots.push_back(load.build(o, nullptr));
            load.link();
            for (GameObject* r : load.roots) load.validate(*r);
        } catch (...) {
            for (GameObject* r : load.roots) engine_.freeTemplate(r);
            throw;
        }
    }
    // From here on the roots are the caller's; the loader keeps no hold on them.
    scene.roots = load.roots;
    return scene;
}

// Reads a template file on first use and returns the same tree from then on. The problems found
// before reading are thrown as FieldError, so that the load that asked can add the place of the
// reference.
GameObject* SceneLoader::prefab(const std::string& name) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
    if (!safePrefabName(name)) throw FieldError("bad template name " + quote(name));
    // If "a" names "b" and "b" names "a" again, the second request for "a" comes while the first
    // is still running and not yet in the cache. Without this check the two would load each other
    // without end.
    if (loading_.count(name)) throw FieldError("template " + quote(name) + " refers to itself");
    std::filesystem::path file = engine_.assetDir() / "prefabs" / (name + ".json");
    // A name the system cannot even look up (too long, say) is as missing as any other.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw FieldError("broken reference: no template " + quote(name) + " (" + file.string() +
                         ")");
    }
    loading_.insert(name);
    // Takes the name out again on every way out, exceptions included; otherwise a later try after
    // a failed load would be reported as a template referring to itself.
    struct Done {
        std::set<std::string>& set;
        const std::string& name;
        ~Done() { set.erase(name); }
    } done{loading_, name};
    GameObject* root = nullptr;
    try {
        root = buildTemplate(parseFile(file), file.string());
    } catch (const std::bad_alloc&) {
        // Caught here as well as in loadScene(), so that the error names the template's file and
        // not the scene that uses it.
        tooLarge(file);
    }
    root->templateName_ = name;
    // Reached only after a complete load, so a template that failed is not found in the cache
    // later.
    prefabs_[name] = root;
    return root;
}

GameObject* SceneLoader::buildTemplate(const Json& object, const std::string& file) {
    FileLoad load(*this, engine_, file, true);
    // Outside the try block because build() frees its own root when it throws. Once it has
    // returned, the root is this function's to free.
    GameObject* root = load.build(object, nullptr);
    load.roots.push_back(root);
    try {
        load.link();
        load.validate(*root);
    } catch (...) {
        engine_.freeTemplate(root);
        throw;
    }
    return root;
}

GameObject* SceneLoader::inlinePrefab(const Json& object, const std::string& file) {
    // The suffix tells errors in the inline object from those in the file around it.
    GameObject* root = buildTemplate(object, file + " (inline template)");
    root->templateName_ = "inline:" + root->name;
    // The loader holds it from now on, not the tree that refers to it: if the outer file fails
    // later, this template stays until the loader is destroyed.
    inlineTemplates_.push_back(root);
    return root;
}

// Gives names in the form that prefab() takes: enemies/bat.json in the directory is listed as
// "enemies/bat". A missing directory gives an empty list.
std::vector<std::string> SceneLoader::prefabNames() const {
    std::vector<std::string> names;
    std::filesystem::path dir = engine_.assetDir() / "prefabs";
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        std::string rel = std::filesystem::relative(e.path(), dir).replace_extension().string();
        names.push_back(rel);
    }
    // Directory iteration promises no order, so sorting makes the list the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cf
