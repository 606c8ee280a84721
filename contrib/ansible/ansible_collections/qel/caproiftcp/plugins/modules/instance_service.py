#!/usr/bin/python
# -*- coding: utf-8 -*-
# The service line of a database-server instance in /etc/services, through
# qeltcp's JSON (docs/cli.md): qeltcp does the work, the checks and the
# retries; this module picks the command, passes --dry-run in check mode,
# and reports what qeltcp says changed.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: instance_service
short_description: The service line of a database-server instance in /etc/services
description:
  - Sets up, moves or comments out the line of a database-server instance
    in C(/etc/services) with C(qeltcp), the command-line host of the TCP/IP
    interface plug-in. The line is found by its instance comment.
  - Runs C(qeltcp --json); C(changed) is what qeltcp reports for
    C(/etc/services). Supports check mode (C(--dry-run), which needs no
    namespace and fails where the real run would) and diff mode.
  - With I(instances), the instances of the host as a list, which it brings
    to that state with one C(qeltcp apply), under one hold of qeltcp's edit
    lock, in one task and with one diff; instances that the list does not
    name are left alone.
  - A command that does not end done, or exits with another status than 0,
    fails the task. When qeltcp says to try again later (its status
    C(retry), after others kept editing the file or held the copy command's
    lock through all of qeltcp's own attempts), the failure has
    C(retry=true), so that C(until) can repeat the task after a C(delay).
author:
  - caproiftcp maintainers (!UNKNOWN)
options:
  instance:
    description:
      - The instance, 1 to 8 visible characters.
      - Required unless I(instances) is given; not with it.
    type: str
  instances:
    description:
      - The instances of the host, each as I(instance), I(name), I(port) and
        I(state) are for one, run as one C(qeltcp apply -). An instance alone
        is set up (or keeps the line it has), one with I(service) and
        I(port) has that line, and one with C(state=absent) no live line.
      - Not with I(instance), I(name) or I(port); I(force), I(qeltcp) and
        I(plugin) hold for all of them.
    type: list
    elements: dict
    suboptions:
      instance:
        description: The instance.
        required: true
        type: str
      service:
        description: The service name, with I(port).
        aliases: [name]
        type: str
      port:
        description: The port, with I(service).
        type: int
      state:
        description: Whether the instance's line is there or commented out; C(absent) takes no I(service) or I(port).
        choices: [present, absent]
        default: present
        type: str
  name:
    description:
      - The service name. With I(port), the instance's line is that name on
        that port (added, or its present line moved there).
      - Without it, C(state=present) has qeltcp propose a free name and port
        (C(qeltcp setup)), and C(state=absent) comments out every live line
        of the instance.
    type: str
  port:
    description: The port, with I(name) under C(state=present); not for C(state=absent).
    type: int
  state:
    description: Whether the instance's line is there or commented out.
    choices: [present, absent]
    default: present
    type: str
  force:
    description:
      - Let qeltcp edit a line that is no instance line, and take port 0 or a
        port that the services database gives another name (C(--force)).
    type: bool
    default: false
  qeltcp:
    description: The qeltcp program.
    default: qeltcp
    type: str
  plugin:
    description: The plug-in for qeltcp to load (C(--plugin)); its own by default.
    type: str
"""

EXAMPLES = r"""
- name: A service for instance db1, wherever a free port is
  qel.caproiftcp.instance_service:
    instance: db1

- name: The same, tried again later while others hold the file up
  qel.caproiftcp.instance_service:
    instance: db1
  register: line
  until: not (line.retry | default(false))
  retries: 3
  delay: 30

- name: Instance db2 on a port of our choosing
  qel.caproiftcp.instance_service:
    instance: db2
    name: qelcdb2
    port: 50020

- name: Instance db3 no more
  qel.caproiftcp.instance_service:
    instance: db3
    state: absent

- name: All of the host's instances in one task, with one diff
  qel.caproiftcp.instance_service:
    instances:
      - instance: db1
      - {instance: db2, service: qelcdb2, port: 50020}
      - {instance: db3, state: absent}
"""

RETURN = r"""
name:
  description: The instance's service name afterwards (under check mode, as it would be); null when it has none.
  returned: success
  type: str
  sample: qelcdb1
port:
  description: Its port, or null.
  returned: success
  type: int
  sample: 50000
line:
  description: The number of its line in /etc/services, or null (under check mode, null where a name and port were given).
  returned: success
  type: int
  sample: 42
instances:
  description:
    - With I(instances), what C(qeltcp apply) did for each instance it reached, in order (docs/cli.md, its
      C(instances)); null members where there is no line.
  returned: success, with instances
  type: list
  elements: dict
  sample: [{"instanceName": "db1", "action": "setup", "serviceName": "qelcdb1", "port": 50000, "status": "done",
            "changed": true, "message": null}]
status:
  description: qeltcp's status of the last command run.
  returned: success, and when a qeltcp command failed
  type: str
  choices: [done, already, refused, retry, usage, broken]
  sample: done
qeltcp_results:
  description:
    - The result objects of the qeltcp commands run, in order (the last line of each C(qeltcp --json)), the failed
      one last.
    - Not named C(results), which Ansible keeps for the items of a loop.
  returned: success, and when a qeltcp command failed
  type: list
  elements: dict
  sample: [{"schemaVersion": 1, "type": "result", "command": "setup", "status": "done", "exitStatus": 0, "changed": true}]
retry:
  description: Whether the failure may pass when the task is run again later (qeltcp's status retry).
  returned: when a qeltcp command failed
  type: bool
  sample: true
exit_status:
  description: qeltcp's exit status (1 refused, 2 usage, 3 retry, 4 broken).
  returned: when a qeltcp command failed
  type: int
  sample: 4
command:
  description: The qeltcp command line that failed.
  returned: when a qeltcp command failed, or printed no result
  type: list
  elements: str
  sample: [qeltcp, --json, setup, db1]
rc:
  description: qeltcp's exit status, where it printed no result or what is not JSON.
  returned: when qeltcp printed no result
  type: int
  sample: 127
stderr:
  description: What qeltcp wrote to standard error, where it printed no result or what is not JSON.
  returned: when qeltcp printed no result
  type: str
"""

import json

from ansible.module_utils.basic import AnsibleModule

SCHEMA_VERSION = 1
DONE = ("done", "already")


class Qeltcp(object):
    """qeltcp --json, one command at a time."""

    def __init__(self, module):
        self.module = module
        self.results = []
        self.hunks = []
        self.changed = False

    def run(self, words, edit=False, data=None):
        p = self.module.params
        command = [p["qeltcp"]]
        if p["plugin"]:
            command += ["--plugin", p["plugin"]]
        command += ["--json"] + words
        if edit and p["force"]:
            command.append("--force")
        if edit and self.module.check_mode:
            command.append("--dry-run")
        rc, out, err = self.module.run_command(command, data=data)
        objects = []
        for text in out.splitlines():
            if text.strip():
                try:
                    objects.append(json.loads(text))
                except ValueError:
                    self.module.fail_json(msg="qeltcp printed what is not JSON: %s" % text,
                                          rc=rc, stderr=err, command=command)
        if not objects or objects[-1].get("type") != "result":
            self.module.fail_json(msg="qeltcp ended without a result (%s)" % (err.strip() or "no output"),
                                  rc=rc, stderr=err, command=command)
        result = objects[-1]
        if result.get("schemaVersion") != SCHEMA_VERSION:
            self.module.fail_json(msg="qeltcp speaks JSON schema %s; this module knows %d"
                                  % (result.get("schemaVersion"), SCHEMA_VERSION), command=command)
        if result.get("operation") == "apply":
            # Its calls' diffs are each of the file as the one before left
            # it; the result's is of the whole file.
            self.hunks += result.get("diff") or []
        for call in objects[:-1] if result.get("operation") != "apply" else []:
            if call.get("type") == "call" and call.get("diff"):
                self.hunks += call["diff"]
        self.results.append(result)
        if result["status"] not in DONE or rc != 0:
            self.module.fail_json(msg=failure(objects, rc), status=result["status"],
                                  retry=result["status"] == "retry",
                                  exit_status=rc, command=command,
                                  qeltcp_results=self.results)
        self.changed = self.changed or result["changed"]
        return objects

    def diff(self):
        text = ""
        for hunk in self.hunks:
            text += "@@ -%s +%s @@\n" % (span(hunk["beforeLine"], len(hunk["removed"])),
                                         span(hunk["afterLine"], len(hunk["added"])))
            text += "".join("-%s\n" % line for line in hunk["removed"])
            text += "".join("+%s\n" % line for line in hunk["added"])
        return {"prepared": "--- /etc/services\n+++ /etc/services\n" + text} if text else {}


def span(start, count):
    return str(start) if count == 1 else "%d,%d" % (start, count)


# How a cause's text ends when a command mends it.
MEND = "; to mend it:"


def said_in(words, text):
    """Whether one of the words holds text already: qeltcp's message holds
    the copy command's line and the causes as well, said once here."""
    return any(text in word for word in words)


def failure(objects, rc):
    """What went wrong, in qeltcp's words: its message, the parts that failed,
    the copy command's own line, and the causes with their fixes; each once,
    though every attempt of qeltcp's said them. Under --dry-run, a call done
    in memory whose install would fail names its causes too."""
    words = []
    result = objects[-1]
    if rc != 0 and result["status"] in DONE:
        words.append("qeltcp exited with %d, though its result says %s" % (rc, result["status"]))
    if result.get("message"):
        words.append(result["message"])
    for call in objects[:-1]:
        if call.get("type") != "call" or (call.get("outcome") == "done" and not call.get("installWouldFail")):
            continue
        words += ["%s %s: %s" % (call["operation"], part["value"], part["text"])
                  for part in call.get("parts", []) if part["outcome"] != "done"]
        words += [line for line in call.get("copyCommandOutput", [])
                  if not said_in(words, line.split(": ", 1)[-1])]
        for notice in call.get("notices", []):
            if notice["kind"] != "cause":
                continue
            text = notice["text"]
            if said_in(words, text[:-len(MEND)] if text.endswith(MEND) else text):
                text = "to mend it:" if text.endswith(MEND) else ""
            if notice.get("command"):
                text = "%s (%s)" % (text, notice["command"]) if text else notice["command"]
            if text:
                words.append(text)
    if result.get("attempts", 0) > 1:
        words.append("after %d attempts" % result["attempts"])
    unique = []
    for word in words:
        if word not in unique:
            unique.append(word)
    return "; ".join(unique) or "qeltcp ended with status %s" % result["status"]


def live_lines(qeltcp, instance):
    listed = qeltcp.run(["list"])[-1]
    return [line for line in listed["instances"]
            if line["instanceName"] == instance and not line["commentedOut"]]


def present(module, qeltcp):
    p = module.params
    if p["name"] is None:
        objects = qeltcp.run(["setup", p["instance"]], edit=True)
        line = objects[-1].get("line")
        if not line:
            return None, None, None
        fields = line["text"].split()
        return fields[0], int(fields[1].split("/")[0]), line["line"]
    lines = live_lines(qeltcp, p["instance"])
    if len(lines) > 1:
        module.fail_json(msg="instance %s has %d live lines in /etc/services (lines %s); mend that first"
                         % (p["instance"], len(lines), ", ".join(str(l["line"]) for l in lines)))
    if lines and (lines[0]["serviceName"], lines[0]["port"]) != (p["name"], p["port"]):
        qeltcp.run(["change", lines[0]["serviceName"], str(lines[0]["port"]), p["name"], str(p["port"]),
                    "--instance", p["instance"]], edit=True)
    else:
        qeltcp.run(["add", p["instance"], p["name"], str(p["port"])], edit=True)
    if module.check_mode:
        return p["name"], p["port"], None
    now = live_lines(qeltcp, p["instance"])
    return p["name"], p["port"], now[0]["line"] if now else None


def absent(module, qeltcp):
    p = module.params
    names = [p["name"]] if p["name"] is not None else [l["serviceName"] for l in live_lines(qeltcp, p["instance"])]
    for name in names:
        qeltcp.run(["delete", name], edit=True)
    return None, None, None


def desired_lines(module):
    """The instances as the lines of qeltcp apply's file."""
    lines = []
    for item in module.params["instances"]:
        words = [item["instance"]]
        if item["state"] == "absent":
            if item["service"] is not None or item["port"] is not None:
                module.fail_json(msg="instance %s: service and port have no part in state=absent" % item["instance"])
            words.append("absent")
        elif (item["service"] is None) != (item["port"] is None):
            module.fail_json(msg="instance %s: service and port go together: give both, or neither"
                             % item["instance"])
        elif item["service"] is not None:
            words += [item["service"], str(item["port"])]
        if any(not word or any(c in word for c in " \t\n#") for word in words):
            module.fail_json(msg="instance %s: names cannot hold blanks or \"#\"" % item["instance"])
        lines.append(" ".join(words) + "\n")
    return "".join(lines)


def apply_all(module, qeltcp):
    objects = qeltcp.run(["apply", "-"], edit=True, data=desired_lines(module))
    return objects[-1].get("instances", [])


def main():
    module = AnsibleModule(
        argument_spec=dict(
            instance=dict(type="str"),
            instances=dict(type="list", elements="dict", options=dict(
                instance=dict(type="str", required=True),
                service=dict(type="str", aliases=["name"]),
                port=dict(type="int"),
                state=dict(type="str", default="present", choices=["present", "absent"]),
            )),
            name=dict(type="str"),
            port=dict(type="int"),
            state=dict(type="str", default="present", choices=["present", "absent"]),
            force=dict(type="bool", default=False),
            qeltcp=dict(type="str", default="qeltcp"),
            plugin=dict(type="str"),
        ),
        supports_check_mode=True,
        required_one_of=[["instance", "instances"]],
        mutually_exclusive=[["instance", "instances"], ["instances", "name"], ["instances", "port"]],
    )
    p = module.params
    if p["state"] == "present" and (p["name"] is None) != (p["port"] is None):
        module.fail_json(msg="name and port go together: give both, or neither to have qeltcp propose them")
    if p["state"] == "absent" and p["port"] is not None:
        module.fail_json(msg="port has no part in state=absent")
    qeltcp = Qeltcp(module)
    if p["instances"] is not None:
        applied = apply_all(module, qeltcp)
        outcome = dict(changed=qeltcp.changed, name=None, port=None, line=None, instances=applied,
                       status=qeltcp.results[-1]["status"], qeltcp_results=qeltcp.results)
        if module._diff:
            outcome["diff"] = qeltcp.diff()
        module.exit_json(**outcome)
    if module.params["state"] == "present":
        name, port, line = present(module, qeltcp)
    else:
        name, port, line = absent(module, qeltcp)
    outcome = dict(changed=qeltcp.changed, name=name, port=port, line=line,
                   status=qeltcp.results[-1]["status"] if qeltcp.results else "already",
                   qeltcp_results=qeltcp.results)
    if module._diff:
        outcome["diff"] = qeltcp.diff()
    module.exit_json(**outcome)


if __name__ == "__main__":
    main()
