// The report's words in Persian and English, and the way numbers, shares
// and times are written in each.  The pupils table's column heads and the
// yes/no words are talo-register's; the verdict words come from the server.

export const stageCount = 7;

const persianDigits = '۰۱۲۳۴۵۶۷۸۹';

export const words = {
  fa: {
    dir: 'rtl',
    otherLang: 'en',
    switchTo: 'English',
    reportTitle: 'گزارش کلاس‌ها',
    classTitle: (name) => ['گزارش کلاس ', bdiText(name)],
    allClasses: 'همه کلاس‌ها',
    print: 'چاپ',
    logout: 'خروج',
    contents: 'بخش‌ها',
    // The class list.
    classesHeading: 'کلاس‌ها',
    className: 'کلاس',
    pupilsCount: 'دانش‌آموزان',
    devicesCount: 'دستگاه‌ها',
    answersCount: 'پاسخ‌ها',
    lastActivity: 'آخرین فعالیت',
    never: 'هنوز هیچ',
    noClasses: 'هنوز هیچ کلاسی پاسخی نفرستاده است.',
    pupilsOpen: 'دانش‌آموزان صفحه کلاس را در این نشانی باز می‌کنند:',
    pupilsOpenPath: 'دانش‌آموزان صفحه کلاس را در یکی از نشانی‌هایی که talo-class هنگام آغاز نوشت باز می‌کنند، با این پایان:',
    // The register's column heads (talo-register) and the report's own.
    name: 'نام',
    order: 'نوع آزمون',
    devices: 'دستگاه',
    stages: 'مرحله',
    score: 'امتیاز',
    passMark: 'حد قبولی',
    finished: 'پایان',
    verdict: 'نتیجه',
    servers: 'سرور',
    yes: 'بله',
    no: 'خیر',
    orders: { 1: 'آزمون ترتیبی', 2: 'آزمون موضوعی' },
    verdicts: { passed: 'قبول', not_passed: 'مردود', in_progress: 'در جریان' },
    noName: '(بی‌نام)',
    actions: 'کار',
    remove: 'پاک کردن',
    // Sections.
    summary: (pupils, answers) => `${num(pupils, 'fa')} دانش‌آموز، ${num(answers, 'fa')} پاسخ`,
    generated: (time) => `داده‌های ${time}`,
    pupilsHeading: 'دانش‌آموزان',
    pupilSubjectsHeading: 'درست در بار اول، هر دانش‌آموز در هر موضوع',
    pupilSubjectsShort: 'دانش‌آموزان در موضوع‌ها',
    subjectsHeading: 'موضوع‌ها',
    subjectsNote: 'درست در بار اول در هر موضوع، نخست موضوع‌هایی که باید دوباره درس داده شوند.',
    difficultHeading: 'دشوارترین پرسش‌ها',
    difficultNote: 'پرسش‌هایی که کلاس کمتر از همه در بار اول درست پاسخ داد، دشوارترین نخست.',
    questionsHeading: 'همه پرسش‌های پاسخ‌داده',
    questionsNote: 'برای دیدن متن پرسش، روی شماره آن بزنید.',
    noQuestionsYet: 'هنوز به هیچ پرسشی پاسخ داده نشده است.',
    question: 'پرسش',
    questionN: (n) => `پرسش ${num(n, 'fa')}`,
    subject: 'موضوع',
    subjectN: (n) => `موضوع ${num(n, 'fa')}`,
    stage: 'مرحله',
    stageN: (n) => `مرحله ${num(n, 'fa')}`,
    answered: 'پاسخ‌دهنده',
    firstRight: 'درست در بار اول',
    secondRight: 'درست در بار دوم',
    lost: 'از دست رفته',
    option: 'گزینه',
    optionN: (n) => `گزینه ${num(n, 'fa')}`,
    chosen: 'بار برگزیده شد',
    chosenTimes: (n) => `${num(n, 'fa')} بار`,
    rightAnswer: 'پاسخ درست',
    mostWrong: 'پاسخ نادرستی که بیشتر برگزیده شد',
    noWrong: 'هیچ پاسخ نادرستی برگزیده نشد',
    ofAnswered: (share, n) => `${share} از ${num(n, 'fa')} پاسخ‌دهنده در بار اول درست پاسخ دادند`,
    noAnswers: 'بی‌پاسخ',
    chartLabel: 'نمودار درست در بار اول در هر موضوع',
    legendLow: 'کمتر از ۵۰٪',
    legendMid: '۵۰٪ تا ۷۵٪',
    legendHigh: '۷۵٪ و بیشتر',
    emptyClass: 'هنوز پاسخی از این کلاس نرسیده است.',
    // Downloads.
    downloads: 'دریافت',
    registerCsv: 'جدول نتیجه‌ها (CSV)',
    answersCsv: 'همه پاسخ‌ها (CSV)',
    registerFil: 'فایل نتیجه‌ها برای talo-register',
    // Removing.
    removeClass: 'پاک کردن کلاس',
    confirmPupil: (name) => `همه پاسخ‌ها و نتیجه‌های «${name}» از گزارش و از پایگاه داده پاک شود؟ این کار بازگشت ندارد.`,
    confirmClass: (name) => `همه داده‌های کلاس «${name}» از گزارش و از پایگاه داده پاک شود؟ این کار بازگشت ندارد.`,
    confirmTitle: 'پاک کردن',
    confirmYes: 'پاک شود',
    cancel: 'انصراف',
    removed: (answers, records) => `پاک شد: ${num(answers, 'fa')} پاسخ و ${num(records, 'fa')} نتیجه.`,
    removeFailed: 'پاک نشد:',
    // Status.
    live: (time) => `به‌روز، ${time}`,
    storeAway: 'پایگاه داده در دسترس نیست؛ پاسخ‌های تازه ذخیره نمی‌شوند و گزارش ممکن است کهنه باشد.',
    unreachable: (time) => `سرور در دسترس نیست؛ دوباره تلاش می‌شود. آخرین داده‌ها: ${time}`,
    unreachableNever: 'سرور در دسترس نیست؛ دوباره تلاش می‌شود.',
    noSuchClass: 'چنین کلاسی نیست (یا پاک شده است).',
    forbidden: 'گزارش تنها روی رایانه خود آموزگار باز می‌شود، مگر آنکه گذرواژه‌ای گذاشته شود (talo-class --set-password).',
    loading: 'در حال بارگیری…',
    // Login.
    loginTitle: 'ورود آموزگار',
    password: 'گذرواژه',
    login: 'ورود',
    wrongPassword: 'گذرواژه نادرست است.',
    tooMany: 'تلاش‌ها بیش از اندازه بود؛ کمی بعد دوباره بکوشید.',
    noPassword: 'گذرواژه‌ای گذاشته نشده است، پس گزارش تنها روی رایانه خود آموزگار باز می‌شود. برای باز کردن آن از رایانه‌های دیگر، روی آن رایانه یک گذرواژه بگذارید: talo-class --set-password',
    alreadyIn: 'وارد شده‌اید.',
    toReport: 'رفتن به گزارش',
  },
  en: {
    dir: 'ltr',
    otherLang: 'fa',
    switchTo: 'فارسی',
    reportTitle: 'Class reports',
    classTitle: (name) => ['Report of class ', bdiText(name)],
    allClasses: 'All classes',
    print: 'Print',
    logout: 'Log out',
    contents: 'Sections',
    classesHeading: 'Classes',
    className: 'class',
    pupilsCount: 'pupils',
    devicesCount: 'devices',
    answersCount: 'answers',
    lastActivity: 'last activity',
    never: 'none yet',
    noClasses: 'No class has sent an answer yet.',
    pupilsOpen: 'Pupils open the class\'s page at this address:',
    pupilsOpenPath: 'Pupils open the class\'s page at one of the addresses talo-class printed when it started, ending in:',
    name: 'name',
    order: 'order',
    devices: 'devices',
    stages: 'stages',
    score: 'score',
    passMark: 'pass mark',
    finished: 'finished',
    verdict: 'verdict',
    servers: 'server',
    yes: 'yes',
    no: 'no',
    orders: { 1: 'sequential', 2: 'by subject' },
    verdicts: { passed: 'passed', not_passed: 'not passed', in_progress: 'in progress' },
    noName: '(no name)',
    actions: 'action',
    remove: 'Remove',
    summary: (pupils, answers) => `${num(pupils, 'en')} pupil${pupils === 1 ? '' : 's'}, ${num(answers, 'en')} answer${answers === 1 ? '' : 's'}`,
    generated: (time) => `Data of ${time}`,
    pupilsHeading: 'Pupils',
    pupilSubjectsHeading: 'Right at the first attempt, each pupil in each subject',
    pupilSubjectsShort: 'Pupils by subject',
    subjectsHeading: 'Subjects',
    subjectsNote: 'Right at the first attempt in each subject, the subjects to teach again first.',
    difficultHeading: 'The most difficult questions',
    difficultNote: 'The questions the class got right at the first attempt least often, the most difficult first.',
    questionsHeading: 'Every question answered',
    questionsNote: 'Click a question\'s number to see its text.',
    noQuestionsYet: 'No question has been answered yet.',
    question: 'question',
    questionN: (n) => `Question ${n}`,
    subject: 'subject',
    subjectN: (n) => `Subject ${n}`,
    stage: 'stage',
    stageN: (n) => `Stage ${n}`,
    answered: 'answered',
    firstRight: 'right at the first attempt',
    secondRight: 'right at the second',
    lost: 'lost',
    option: 'option',
    optionN: (n) => `Option ${n}`,
    chosen: 'times chosen',
    chosenTimes: (n) => `${n} time${n === 1 ? '' : 's'}`,
    rightAnswer: 'Right answer',
    mostWrong: 'Wrong answer chosen most',
    noWrong: 'No wrong answer was chosen',
    ofAnswered: (share, n) => `${share} of ${n} right at the first attempt`,
    noAnswers: 'no answers',
    chartLabel: 'Chart of the share right at the first attempt in each subject',
    legendLow: 'below 50%',
    legendMid: '50% to 75%',
    legendHigh: '75% and above',
    emptyClass: 'No answer from this class has arrived yet.',
    downloads: 'Download',
    registerCsv: 'Results table (CSV)',
    answersCsv: 'Every answer (CSV)',
    registerFil: 'Results file for talo-register',
    removeClass: 'Remove the class',
    confirmPupil: (name) => `Remove every answer and result of “${name}” from the report and the database? This cannot be undone.`,
    confirmClass: (name) => `Remove all of class “${name}” from the report and the database? This cannot be undone.`,
    confirmTitle: 'Remove',
    confirmYes: 'Remove',
    cancel: 'Cancel',
    removed: (answers, records) => `Removed: ${answers} answer${answers === 1 ? '' : 's'} and ${records} result${records === 1 ? '' : 's'}.`,
    removeFailed: 'Not removed:',
    live: (time) => `Up to date, ${time}`,
    storeAway: 'The database is not available: new answers are not being stored and the report may be out of date.',
    unreachable: (time) => `The server cannot be reached; trying again. Last data: ${time}`,
    unreachableNever: 'The server cannot be reached; trying again.',
    noSuchClass: 'There is no such class (or it was removed).',
    forbidden: 'The report opens only on the teacher\'s own machine unless a password is set (talo-class --set-password).',
    loading: 'Loading…',
    loginTitle: 'Teacher\'s login',
    password: 'Password',
    login: 'Log in',
    wrongPassword: 'The password is wrong.',
    tooMany: 'Too many tries; try again in a little while.',
    noPassword: 'No password is set, so the report opens only on the teacher\'s own machine. To open it from other machines, set a password on that machine: talo-class --set-password',
    alreadyIn: 'You are logged in.',
    toReport: 'Go to the report',
  },
};

// A text of unknown direction inside a sentence of the page's (a name).
function bdiText(text) {
  const node = document.createElement('bdi');
  node.dir = 'auto';
  node.textContent = text;
  return node;
}

const storageKey = 'talo-report-lang';

// The page's language: the one chosen last on this browser, Persian first.
export function currentLang() {
  try {
    return localStorage.getItem(storageKey) === 'en' ? 'en' : 'fa';
  } catch {
    return 'fa';
  }
}

export function rememberLang(lang) {
  try {
    localStorage.setItem(storageKey, lang);
  } catch {
    // A browser that keeps nothing still switches for this page.
  }
}

// Sets the document's language and direction.
export function applyLang(lang) {
  document.documentElement.lang = lang;
  document.documentElement.dir = words[lang].dir;
}

// A whole number in the page's digits.
export function num(n, lang) {
  const s = String(n);
  return lang === 'fa' ? s.replace(/[0-9]/g, (d) => persianDigits[d]) : s;
}

// A share (0..1) as a rounded percentage; null as a dash.
export function percent(share, lang) {
  if (share === null || share === undefined || !Number.isFinite(share)) return '–';
  const p = Math.round(share * 100);
  return lang === 'fa' ? `${num(p, 'fa')}٪` : `${p}%`;
}

// A time of the server (ISO 8601, UTC) in the teacher's local time: the
// Persian page in the Persian calendar.
export function dateTime(iso, lang) {
  if (!iso) return '';
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '';
  return new Intl.DateTimeFormat(lang === 'fa' ? 'fa-IR' : 'en-GB', {
    dateStyle: 'medium',
    timeStyle: 'medium',
  }).format(d);
}

export function clockTime(date, lang) {
  return new Intl.DateTimeFormat(lang === 'fa' ? 'fa-IR' : 'en-GB', { timeStyle: 'medium' }).format(date);
}
