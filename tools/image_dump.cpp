#include "tools/image_dump.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/name_hash.h"
#include "host/runtime.h"
#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "loader/tables.h"
#include "tools/instruction_text.h"
#include "tools/source_map.h"

namespace zor {

namespace {

// PtrList holds untyped pointers and the cast checks nothing, so the caller must name the type
// that the list really stores.
template <typename T> T* Item(const PtrList* list, int32_t i) {
    return static_cast<T*>(list->Get(i));
}

// Passing null to %s is undefined, so names that may be absent go through here first.
const char* Text(const char* s) {
    return s ? s : "(null)";
}

struct Dumper {
    const Runtime& runtime;
    const SourceMap& source;
    // Borrowed from the caller, who also closes it.
    std::FILE* out;
    // Every instruction's index counted from its method header (the header is 0).
    std::unordered_map<const Instruction*, int32_t> indexes;
    bool labels = false; // jump targets as @index labels rather than -> index

    void Manifest() {
        const SystemBlock& s = runtime.system;
        std::fprintf(out, "manifest\n  name     \"%s\"\n  title    \"%s\"\n  company  \"%s\"\n",
                     PrintableText(*s.ProjectName).c_str(), PrintableText(*s.ProjectTitle).c_str(),
                     PrintableText(*s.ProjectCompany).c_str());
        std::fprintf(out, "  version  \"%s\"\n  date     %f\n",
                     PrintableText(*s.ProjectVersion).c_str(), s.ProjectDate);
    }

    void Units() {
        std::fprintf(out, "units\n");
        const PtrList* entries = runtime.units->entries;
        for (int32_t i = 0; i < entries->count; ++i) {
            auto* unit = Item<UnitRegistry::Entry>(entries, i);
            std::fprintf(out, "  %d %s\n", int(unit->id), unit->name);
        }
    }

    void Types() {
        std::fprintf(out, "types\n");
        const PtrList* types = runtime.types->types;
        for (int32_t i = 0; i < types->count; ++i) {
            TypeDef* type = Item<TypeDef>(types, i);
            // A zero letter is shown as '?', since %c would otherwise put a NUL byte into the
            // text.
            std::fprintf(out, "  %c %-16s size %d  base %s  unit %s\n",
                         type->short_name ? type->short_name : '?', type->name, int(type->size),
                         type->base_type ? type->base_type->name : "(none)",
                         Text(runtime.units->NameOf(type->unit_id)));
        }
    }

    void Enums() {
        std::fprintf(out, "enumerations\n");
        const PtrList* enums = runtime.enums->enums;
        for (int32_t i = 0; i < enums->count; ++i) {
            EnumDef* e = Item<EnumDef>(enums, i);
            std::fprintf(out, "  %s (%c, unit %s)\n", e->name, e->type ? e->type : '?',
                         Text(runtime.units->NameOf(e->unit_id)));
            for (int32_t k = 0; k < e->members->count; ++k) {
                EnumMember* member = Item<EnumMember>(e->members, k);
                std::fprintf(out, "    %s = %d\n", member->name, int(member->value));
            }
        }
    }

    static std::string Accessor(const PropAttrib* accessor) {
        if (!accessor) return "none";
        // The accessor's type tells a field from a method, and a method accessor with a null ptr
        // is one whose method was not found. Any other type is printed as unresolved.
        std::string text = accessor->name;
        if (accessor->type == kAccessorField) return text + " (field)";
        if (accessor->type == kAccessorMethod)
            return text + (accessor->ptr ? " (method)" : " (method, not found)");
        return text + " (unresolved)";
    }

    void Classes() {
        std::fprintf(out, "classes\n");
        const ClassTable& classes = *runtime.classes;
        for (int32_t i = 0; i < classes.classes->count; ++i)
            Class(*classes.at(i));
    }

    void Class(const ClassDef& cls) {
        std::fprintf(out, "  %s %s : %s  size %d  unit %s%s\n", cls.is_struct ? "struct" : "class",
                     cls.name, cls.base_class ? cls.base_class->name : "(none)", int(cls.size),
                     Text(runtime.units->NameOf(cls.unit_id)),
                     cls.internal_class ? "  internal" : "");
        for (int32_t k = 0; k < cls.fields->count; ++k) {
            FieldDef* field = Item<FieldDef>(cls.fields, k);
            std::fprintf(out, "    field    @%-4d %c %-12s %s", int(field->address),
                         field->type ? field->type : '?', field->class_name, field->name);
            // The sign of array_length carries meaning: 8 prints as [8], a negative value as
            // (inline), and 0 adds nothing.
            if (field->array_length > 0) std::fprintf(out, "[%d]", int(field->array_length));
            if (field->array_length < 0) std::fprintf(out, " (inline)");
            std::fprintf(out, "\n");
        }
        // Unlike the field and method lists, the property list may be null, which the loop treats
        // as empty.
        for (int32_t k = 0; cls.properties && k < cls.properties->count; ++k) {
            PropertyDef* p = Item<PropertyDef>(cls.properties, k);
            std::fprintf(out, "    property %c %-12s %s  read %s  write %s",
                         p->type ? p->type : '?', p->class_name, p->name, Accessor(p->read).c_str(),
                         Accessor(p->write).c_str());
            // The default is held by pointer, so a default of 0 is still printed and only a null
            // pointer means that there is none.
            if (p->default_value) std::fprintf(out, "  default %d", int(*p->default_value));
            std::fprintf(out, "\n");
        }
        for (int32_t k = 0; k < cls.methods->count; ++k)
            std::fprintf(out, "    method   %s\n", Item<MethodInfo>(cls.methods, k)->name);
    }

    // The methods a virtual call on the class reaches: its own, then those of
    // each base that nothing below it overrides.
    void VirtualMethods(const ClassDef& cls) {
        std::fprintf(out, "  virtual methods\n");
        std::vector<uint32_t> seen;
        for (const ClassDef* owner = &cls; owner; owner = owner->base_class) {
            for (int32_t k = 0; k < owner->methods->count; ++k) {
                const MethodInfo* method = Item<MethodInfo>(owner->methods, k);
                // Methods match by name hash and the walk goes from derived to base, so the first
                // one met wins. If B derives from A and both have Get, the dump of B lists B's Get
                // and skips A's.
                if (std::find(seen.begin(), seen.end(), method->name_hash) != seen.end()) continue;
                seen.push_back(method->name_hash);
                std::fprintf(out, "    %s\n", method->name);
            }
            // A class that is its own base ends the chain here; without this the loop would never
            // finish.
            if (owner->base_class == owner) break;
        }
    }

    void Procs() {
        std::fprintf(out, "procedures\n");
        const PtrList* procs = runtime.procs->proc_list;
        for (int32_t i = 0; i < procs->count; ++i) {
            ProcDef* proc = Item<ProcDef>(procs, i);
            // A procedure without a result shows the letter n, and a null address is marked
            // (unbound).
            std::fprintf(out, "  %s(%s) -> %c  %s %s  %d argument bytes%s\n", proc->name,
                         proc->param_letters, proc->has_result ? proc->return_letter : 'n',
                         proc->library->name, proc->cdecl ? "cdecl" : "stdcall",
                         int(proc->arg_bytes), proc->address ? "" : "  (unbound)");
        }
    }

    void Resources() {
        std::fprintf(out, "resources\n");
        const PtrList* resources = runtime.code->resources;
        for (int32_t i = 0; i < resources->count; ++i) {
            ResourceEntry* resource = Item<ResourceEntry>(resources, i);
            std::fprintf(out, "  \"%s\" %d bytes\n", resource->name, int(resource->size));
        }
    }

    void IndexInstructions() {
        int32_t index = 0;
        for (const Instruction* ins = runtime.code->head; ins; ins = ins->next()) {
            if (ins->opcode == kOp_method) index = 0;
            indexes[ins] = index++;
        }
    }

    std::string Operand(const Instruction& ins, const Instruction* header) {
        std::string text = OperandText(runtime, source, ins, header, labels);
        if (ins.opcode != kOpRefused &&
            runtime.mnemonics->Find(ins.opcode)->kind == kOperandHashedName) {
            char hash[32];
            std::snprintf(hash, sizeof hash, "  (hash 0x%08X)", unsigned(ins.operand.hash));
            text += hash;
        }
        return text;
    }

    void Header(const Instruction& ins) {
        const MethodSignature* s = ins.signature();
        std::fprintf(out,
                     "  method %s  (%s)  visibility %d  parameters %d  returns %c  "
                     "letters \"%s\"\n",
                     ins.name(), source.Place(source.LineOf(runtime, ins)).c_str(), int(s->flag),
                     int(ins.parameterCount()), s->type, s->var_types);
    }

    void Body(const Instruction& ins, const Instruction* header) {
        const char* mnemonic = MnemonicOf(runtime, ins);
        if (!*mnemonic) {
            if (ins.next()) std::fprintf(out, "    %4d  (empty)\n", int(indexes[&ins]));
            return;
        }
        std::fprintf(out, "    %4d  %-9s %s   ; %s\n", int(indexes[&ins]), mnemonic,
                     Operand(ins, header).c_str(),
                     source.Place(source.LineOf(runtime, ins)).c_str());
    }

    void Methods() {
        std::fprintf(out, "code\n");
        IndexInstructions();
        const Instruction* header = nullptr;
        for (const Instruction* ins = runtime.code->head; ins; ins = ins->next()) {
            if (ins->opcode == kOp_method) {
                header = ins;
                Header(*ins);
            } else {
                Body(*ins, header);
            }
        }
    }

    // One method, its jump targets shown as labels @<index>.
    void Method(const Instruction& header) {
        IndexInstructions();
        labels = true;
        std::vector<int32_t> targets;
        const Instruction* end = header.next();
        while (end && end->opcode != kOp_method)
            end = end->next();
        for (const Instruction* ins = header.next(); ins != end; ins = ins->next())
            if (IsJumpOpcode(ins->opcode) && ins->operand.target)
                targets.push_back(indexes[ins->operand.target]);
        Header(header);
        for (const Instruction* ins = header.next(); ins != end; ins = ins->next()) {
            if (std::find(targets.begin(), targets.end(), indexes[ins]) != targets.end())
                std::fprintf(out, "  @%d:\n", int(indexes[ins]));
            Body(*ins, &header);
        }
    }
};

} // namespace

void DumpImage(const Runtime& runtime, const SourceMap& source, std::FILE* out) {
    Dumper dumper{runtime, source, out, {}};
    dumper.Manifest();
    dumper.Units();
    dumper.Types();
    dumper.Enums();
    dumper.Classes();
    dumper.Procs();
    dumper.Resources();
    dumper.Methods();
}

bool DumpMethod(const Runtime& runtime, const SourceMap& source, const char* name, std::FILE* out) {
    const MethodHeader* header = runtime.code->FindMethod(name);
    if (!header) return false;
    Dumper{runtime, source, out, {}}.Method(*header);
    return true;
}

bool DumpClass(const Runtime& runtime, const SourceMap& source, const char* name, std::FILE* out) {
    const ClassDef* cls = runtime.classes->Find(NameHash(name));
    if (!cls) return false;
    Dumper dumper{runtime, source, out, {}};
    dumper.Class(*cls);
    dumper.VirtualMethods(*cls);
    return true;
}

} // namespace zor
