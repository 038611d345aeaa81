#!/usr/bin/env python3
"""The debugger page in headless Chromium: rows, tabs, the check boxes and Close.

Drives tests/browser/page_host_prog (its path is the first argument). Fails,
never skips, when no browser can be started.
"""
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

TIMEOUT = 20


class Host:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        first = self.proc.stdout.readline().split()
        assert first and first[0] == "url", first
        self.url = first[1]

    def say(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def flags(self):
        answer = self.say("flags")
        self.proc.stdout.readline()  # its "ok"
        return int(answer.split()[1])


def wait_for(what, condition, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def row_cells(driver):
    rows = []
    for tr in driver.find_elements(By.CSS_SELECTOR, "#rows tr"):
        rows.append([td.text for td in tr.find_elements(By.TAG_NAME, "td")])
    return rows


def main():
    host = Host(sys.argv[1])
    profile = tempfile.TemporaryDirectory()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--user-data-dir=" + profile.name):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(TIMEOUT)
    try:
        host.say("log " + "x" * 100)
        driver.get(host.url)
        assert driver.title == "KIV Debugger - Log Window", driver.title

        # A 100-character line as 64 + 36, the last with its columns.
        def long_line():
            rows = row_cells(driver)
            for i in range(len(rows) - 1):
                if rows[i][0] == "x" * 64 and rows[i + 1][0] == "x" * 36:
                    return rows[i], rows[i + 1]
            return None
        first, last = wait_for("the 100-character line", long_line)
        assert first[1:] == ["", "", ""], first
        assert last[1].startswith("0x") and len(last[2]) == 14 and last[3] == "info", last

        titles = {"Logger": "KIV Debugger - Log Window",
                  "Inspector": "KIV Debugger - Inspector Window",
                  "Event Timings": "KIV Debugger - Event Timings",
                  "Options": "KIV Debugger - Options Window"}
        for tab in ("Inspector", "Event Timings", "Options", "Logger"):
            driver.find_element(By.XPATH, "//nav/button[text()='%s']" % tab).click()
            assert driver.title == titles[tab], (tab, driver.title)

        driver.find_element(By.ID, "tab-options").click()
        wait_for("the service", lambda: driver.find_elements(By.CSS_SELECTOR, "#services option"))
        classes = wait_for("its classes",
                           lambda: driver.find_elements(By.CSS_SELECTOR, "#classes option"))
        assert [c.text for c in classes] == ["Alpha", "Beta"]
        driver.find_element(By.XPATH, "//select[@id='classes']/option[text()='Beta']").click()
        logging = driver.find_element(By.ID, "enable-logging")
        assert not logging.is_selected()
        logging.click()
        wait_for("the flag word gaining Beta", lambda: host.flags() == 6)
        logging.click()
        wait_for("the flag word losing Beta", lambda: host.flags() == 0)

        formatting = driver.find_element(By.ID, "enable-formatting")
        formatting.click()
        wait_for("formatting on", lambda: formatting.is_selected())
        time.sleep(0.2)  # the action's answer reaches the library before the next line
        host.say("xml <a><b>t</b></a>")
        driver.find_element(By.ID, "tab-logger").click()
        wait_for("the formatted line",
                 lambda: any(r[0] == "\u00a0\u00a0<b>t" or r[0] == "  <b>t"
                             for r in row_cells(driver)))

        # The closing phase: the page stays until Close.
        host.proc.stdin.write("quit\n")
        host.proc.stdin.flush()
        wait_for("the closing phase",
                 lambda: "press Close" in driver.find_element(By.ID, "status").text)
        assert host.proc.poll() is None
        driver.find_element(By.ID, "close").click()
        host.proc.wait(timeout=TIMEOUT)
        assert host.proc.returncode == 0, host.proc.returncode
    finally:
        driver.quit()
        if host.proc.poll() is None:
            host.proc.kill()
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
